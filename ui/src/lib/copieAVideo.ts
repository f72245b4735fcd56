/**
 * The records of a new reading, in its order, each one already on screen in the screen's copy.
 * The screen's copy holds what was typed, whose save may still be on its way: a reading made
 * before that save landed must bring the records added or removed, never an older copy of one
 * being edited, which the next save of that record would send back.
 */
export function conCopieAVideo<T extends { id: string }>(letti: readonly T[], aVideo: readonly T[]): T[] {
  const copie = new Map(aVideo.map((x) => [x.id, x]));
  return letti.map((x) => copie.get(x.id) ?? x);
}
