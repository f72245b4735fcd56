/** Today's calendar date where the user is, as year-month-day. */
export function oggiLocale(adesso: Date = new Date()): string {
  const due = (n: number) => String(n).padStart(2, '0');
  return `${adesso.getFullYear()}-${due(adesso.getMonth() + 1)}-${due(adesso.getDate())}`;
}
