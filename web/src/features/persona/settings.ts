// The desktop persona: whether it is shown, the size of its chat and its desk plant.
import { parseRecord } from "./games/symphony";
import { type PersistedSetting, isRecord, parseJsonObject } from "@/platform/store/persistedSetting";

// The toaster reads whether the persona is shown, so the setting lives with it.
export { desktopTobbinVisible } from "@/features/toasts";

export type ChatSize = { width: number; height: number };
const CHAT_SIZE_MIN: ChatSize = { width: 336, height: 372 };
const CHAT_SIZE_DEFAULT: ChatSize = { width: 420, height: 720 };
export const desktopTobbinChatSize: PersistedSetting<ChatSize> = {
  key: "plinthwick:desktop-tobbin-chat-size",
  event: "plinthwick:desktop-tobbin-chat-size-changed",
  parse: (raw) => {
    const stored = parseJsonObject(raw);
    const side = (name: keyof ChatSize) => {
      const value = stored[name];
      if (typeof value !== "number" || !Number.isFinite(value)) return CHAT_SIZE_DEFAULT[name];
      return Math.max(value, CHAT_SIZE_MIN[name]);
    };
    return { width: side("width"), height: side("height") };
  },
};

// The desk plant's own schema belongs to the office; here the text must at
// least be a JSON object, and anything else is reported to the reader.
export const deskPlant: PersistedSetting<Record<string, unknown> | null> = {
  key: "plinthwick:desk-plant",
  event: "plinthwick:desk-plant-changed",
  structured: true,
  parse: (raw) => {
    if (raw === null) return null;
    const value: unknown = JSON.parse(raw);
    if (value === null) return null;
    if (!isRecord(value)) throw new Error("Desk plant record is not an object");
    return value;
  },
};

/** The best score of the symphony game, as decimal text. */
export const symphonyRecord: PersistedSetting<number> = {
  key: "plinthwick:tobbin-symphony-record",
  event: "plinthwick:tobbin-symphony-record-changed",
  parse: parseRecord,
  serialize: (record) => String(record),
};

/** The best score of the star game, as decimal text. */
export const starRecord: PersistedSetting<number> = {
  key: "plinthwick:tobbin-star-record",
  event: "plinthwick:tobbin-star-record-changed",
  parse: parseRecord,
  serialize: (record) => String(record),
};
