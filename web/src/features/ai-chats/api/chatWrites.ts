import { backendClient, dataOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { emitAiChat, type AiChat } from "@/features/tasks";

const TITLE_MAX = 200;

/** A chat title as stored: trimmed, 1-200 characters. */
export function chatTitleOrError(title: string): { ok: true; title: string } | { ok: false; error: string } {
  const trimmed = title.trim();
  if (!trimmed || trimmed.length > TITLE_MAX) return { ok: false, error: translate("aiChats.titleInvalid") };
  return { ok: true, title: trimmed };
}

export async function renameAiChat(chatId: string, title: string): Promise<AiChat> {
  const checked = chatTitleOrError(title);
  if (!checked.ok) throw new Error(checked.error);
  const renamed = dataOrThrow(
    await backendClient
      .from("ai_chats")
      .update({ title: checked.title })
      .eq("id", chatId)
      .select("*")
      .maybeSingle<AiChat>(),
  );
  // No row back: the chat is gone or the backend refused the change.
  if (!renamed) throw new Error(translate("aiChats.renameFailed"));
  emitAiChat(renamed);
  return renamed;
}

/** Deletes the chat with its messages; a chat the backend did not delete is a failure, not a success. */
export async function deleteAiChat(chatId: string): Promise<void> {
  const deleted = dataOrThrow(await backendClient.from("ai_chats").delete().eq("id", chatId).select("id"));
  if (!deleted || deleted.length === 0) throw new Error(translate("aiChats.deleteFailed"));
}
