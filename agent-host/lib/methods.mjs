// Every method the desktop application sends. Those not built yet answer an
// error that names them, never a made-up success.

export const PLANNED_METHODS = [
  // office documents
  'documentWorkspace',
  // project runs: the plan check has no caller and no fixed list of kinds yet
  'runPlanCheck',
];

export function notAvailableYet(method) {
  return `Metodo dell’agente non ancora disponibile: ${method}`;
}

export function unknownMethod(method) {
  return `Metodo dell’agente sconosciuto: ${method}`;
}
