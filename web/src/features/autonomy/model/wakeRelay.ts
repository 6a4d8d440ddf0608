// The scheduler's wake events between the windows of this computer: each
// window passes the ones raised in it on to the account's other windows and
// raises there the ones they pass on. A window never hears its own wake back.
import { z } from "zod";
import { RELAYED_WAKE_EVENTS } from "./schedulerConstants";

const wakeChannelName = (accountId: string) => `plinthwick-autonomy-wake:${accountId}`;

const wakeMessageSchema = z.object({ name: z.enum(RELAYED_WAKE_EVENTS), detail: z.unknown() });
type WakeMessage = z.infer<typeof wakeMessageSchema>;

/**
 * Relays the account's wake events between `target` (this window) and the
 * other windows that relay them; answers the stop function. One relay per
 * window: a second one would raise each wake from elsewhere twice.
 */
export function relayAutonomyWakes(accountId: string, target: EventTarget = window): () => void {
  const channel = new BroadcastChannel(wakeChannelName(accountId));
  const arrived = new WeakSet<Event>();
  const passOn = (event: Event) => {
    if (arrived.has(event)) return;
    const detail = event instanceof CustomEvent ? (event.detail as unknown) : null;
    channel.postMessage({ name: event.type as WakeMessage["name"], detail } satisfies WakeMessage);
  };
  channel.onmessage = (message: MessageEvent) => {
    const parsed = wakeMessageSchema.safeParse(message.data);
    if (!parsed.success) return;
    const event = new CustomEvent(parsed.data.name, { detail: parsed.data.detail });
    arrived.add(event);
    target.dispatchEvent(event);
  };
  for (const name of RELAYED_WAKE_EVENTS) target.addEventListener(name, passOn);
  return () => {
    for (const name of RELAYED_WAKE_EVENTS) target.removeEventListener(name, passOn);
    channel.close();
  };
}
