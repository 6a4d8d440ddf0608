// The frames room chat peers exchange on their data channel, and the checks a received frame must pass.
import { reactionById, type ReactionId } from "./reactions";

export const MAX_FRAME_CHARS = 8000;
export const MAX_TEXT_CHARS = 1000;
export const MAX_ID_CHARS = 100;

export type WireMessage =
  | { type: "message"; id: string; text: string; reaction?: ReactionId }
  | { type: "typing"; active: boolean }
  | { type: "agent-message"; id: string; agentId: string; replyTo: string; text: string };

const validId = (value: unknown): value is string =>
  typeof value === "string" && value.length > 0 && value.length <= MAX_ID_CHARS;
const validText = (value: unknown): value is string =>
  typeof value === "string" && value.trim().length > 0 && value.length <= MAX_TEXT_CHARS;

/** The frame as a wire message, or null when it is malformed or breaks a limit. */
export function parseFrame(frame: unknown): WireMessage | null {
  if (typeof frame !== "string" || frame.length > MAX_FRAME_CHARS) return null;
  let value: unknown;
  try {
    value = JSON.parse(frame);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const data = value as Record<string, unknown>;
  if (data.type === "typing") return typeof data.active === "boolean" ? { type: "typing", active: data.active } : null;
  if (data.type === "message") {
    if (!validId(data.id) || !validText(data.text)) return null;
    if (data.reaction === undefined) return { type: "message", id: data.id, text: data.text };
    const reaction = reactionById(data.reaction);
    return reaction ? { type: "message", id: data.id, text: data.text, reaction: reaction.id } : null;
  }
  if (data.type === "agent-message") {
    if (!validId(data.id) || !validText(data.text) || !validId(data.agentId) || !validId(data.replyTo)) return null;
    return { type: "agent-message", id: data.id, agentId: data.agentId, replyTo: data.replyTo, text: data.text };
  }
  return null;
}
