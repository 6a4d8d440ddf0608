// Every method the desktop application sends is built; an unknown name
// answers an error that names it, never a made-up success.

export function unknownMethod(method) {
  return `Metodo dell’agente sconosciuto: ${method}`;
}
