// Whether a statement of the bill has certified work on a bill row: the row of the bill's last
// SAL that carries it with an executed quantity (every SAL carries the quantities of the one
// before), or null. A failed reading counts as none: the command still refuses what it must.
import { UiApi } from '../../lib/api';
import type { Sal, SalRiga } from '../../lib/tipi';

export interface RigaCertificata {
  sal: Sal;
  riga: SalRiga;
}

export async function rigaCertificata(computoId: string, rigaId: string): Promise<RigaCertificata | null> {
  const elenco = await UiApi.listSal(computoId).catch(() => [] as Sal[]);
  const ultimo = elenco.reduce<Sal | null>((u, s) => (u === null || s.numero > u.numero ? s : u), null);
  if (!ultimo) return null;
  const righe = await UiApi.listSalRighe(ultimo.id).catch(() => [] as SalRiga[]);
  const riga = righe.find((x) => x.rigaId === rigaId && x.qtaEseguita > 0);
  return riga ? { sal: ultimo, riga } : null;
}

/**
 * The row of the bill's last SAL whose own payment certificate is issued, when it carries work
 * executed on the bill row `rigaId`, or null: what that certificate paid stays paid whatever the
 * bill says later. A failed reading counts as none.
 */
export async function rigaDiUnSalEmesso(computoId: string, rigaId: string): Promise<RigaCertificata | null> {
  const elenco = await UiApi.listSal(computoId).catch(() => [] as Sal[]);
  // A SAL's `certificatoEmesso` is its own or a later one's: the highest numbered one is its own.
  const emesso = elenco.reduce<Sal | null>(
    (u, s) => (s.certificatoEmesso && (u === null || s.numero > u.numero) ? s : u),
    null,
  );
  if (!emesso) return null;
  const righe = await UiApi.listSalRighe(emesso.id).catch(() => [] as SalRiga[]);
  const riga = righe.find((x) => x.rigaId === rigaId && x.qtaEseguita > 0);
  return riga ? { sal: emesso, riga } : null;
}
