// One request per line in, one reply per request out. A line that is not a
// JSON object has no id to answer to and is only noted on the log (without
// its content, which may hold a secret).

function errorText(error) {
  if (typeof error === 'string') return error;
  return typeof error?.message === 'string' && error.message ? error.message : 'Errore dell’agente';
}

export async function handleRequestLine(line, host, write) {
  const text = line.trim();
  if (!text) return;
  let request;
  try {
    request = JSON.parse(text);
  } catch {
    host.log('Riga di richiesta ignorata: non è JSON.');
    return;
  }
  if (!request || typeof request !== 'object' || Array.isArray(request)) {
    host.log('Riga di richiesta ignorata: non è un oggetto.');
    return;
  }
  const { id: rawId, method, ...params } = request;
  const id = typeof rawId === 'string' ? rawId : '';
  let reply;
  try {
    const result = await host.call(method, params);
    reply = { type: 'response', id, success: true, result: host.redact(result ?? null) };
  } catch (error) {
    reply = { type: 'response', id, success: false, error: host.redact(errorText(error)) };
  }
  write(reply);
}
