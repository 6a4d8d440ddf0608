// Which agents are being asked in which room: a count per account, room and
// agent of the asks in progress, for the views that show them answering.
type Listener = () => void;

const counts = new Map<string, number>();
const listeners = new Set<Listener>();
const keyOf = (accountId: string, roomId: string, agentId: string) => `${accountId}:${roomId}:${agentId}`;

function changed() {
  for (const listener of listeners) listener();
}

export function subscribeAgentTyping(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function isAgentTyping(accountId: string, roomId: string, agentId: string): boolean {
  return (counts.get(keyOf(accountId, roomId, agentId)) ?? 0) > 0;
}

/** Holds the agents as being asked until the returned release, which is safe to call twice. */
export function holdAgentTyping(accountId: string, roomId: string, agentIds: readonly string[]): () => void {
  const keys = agentIds.map((agentId) => keyOf(accountId, roomId, agentId));
  for (const key of keys) counts.set(key, (counts.get(key) ?? 0) + 1);
  changed();
  let released = false;
  return () => {
    if (released) return;
    released = true;
    for (const key of keys) {
      const left = (counts.get(key) ?? 1) - 1;
      if (left > 0) counts.set(key, left);
      else counts.delete(key);
    }
    changed();
  };
}
