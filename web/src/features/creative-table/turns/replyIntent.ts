import { fixedStart, inEveryLanguage } from "../model/everyLanguage";
import type { ReplyIntent } from "./turnAnswer";

const ASK_STARTS = inEveryLanguage((texts) => texts?.prototype?.chatAskMessage).map(fixedStart);
const EDIT_STARTS = inEveryLanguage((texts) => texts?.prototype?.chatEditMessage).map(fixedStart);

/** A reply to a card that asks about its prototype or requests a change to it, in any language. */
export function replyIntentOf(request: { body: string; reply_material_id?: string | null }): ReplyIntent | null {
  if (!request.reply_material_id) return null;
  if (ASK_STARTS.some((start) => start && request.body.startsWith(start))) return "ask";
  if (EDIT_STARTS.some((start) => start && request.body.startsWith(start))) return "edit";
  return null;
}
