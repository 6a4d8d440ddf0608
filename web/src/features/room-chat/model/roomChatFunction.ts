// The room function "office-room-chat" as the chat's agents ask it.
import { backendClient } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** Calls the room function; a refusal throws its {error} text, any other failure the room's own text. */
export async function callRoomChatFunction(
  body: Record<string, unknown>,
  signal?: AbortSignal,
): Promise<Record<string, unknown>> {
  const { data, error } = await backendClient.functions.invoke("office-room-chat", { body, signal });
  if (!error) return isRecord(data) ? data : {};
  const context = isRecord(error) ? error.context : undefined;
  let reply: unknown;
  if (context instanceof Response)
    reply = await context
      .clone()
      .json()
      .catch(() => undefined);
  throw new Error(
    isRecord(reply) && typeof reply.error === "string" ? reply.error : translate("roomChat.agents.linkUnavailable"),
  );
}
