// The statuses a person shows to the account while the application is open.
import { oneOfOrDefault, type PersistedSetting } from "@/platform/store/persistedSetting";

export const PERSON_STATUSES = ["online", "unavailable", "dnd", "brb", "meeting"] as const;
export type PersonStatus = (typeof PERSON_STATUSES)[number];

export function isPersonStatus(value: unknown): value is PersonStatus {
  return typeof value === "string" && (PERSON_STATUSES as readonly string[]).includes(value);
}

/** The status the user chose last on this device, per user; anything else reads as online. */
export const ownPresenceStatus: PersistedSetting<PersonStatus> = {
  key: "plinthwick-presence-status",
  event: "plinthwick-presence-status",
  parse: oneOfOrDefault(PERSON_STATUSES, "online"),
  serialize: (status) => status,
};

/** The dot colour of each status, offline included. */
export const STATUS_DOT: Record<PersonStatus | "offline", string> = {
  online: "bg-emerald-500",
  unavailable: "bg-amber-500",
  dnd: "bg-red-500",
  brb: "bg-sky-500",
  meeting: "bg-violet-500",
  offline: "bg-slate-400",
};
