import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  search: {
    placeholder: "Search projects, people or tasks (#11)",
    results: "Search results",
    loading: "Searching…",
    error: "Search failed.",
    empty: "No results",
    personUnavailable: "This person is no longer available.",
    peopleError: "Could not check this person.",
    callTitle: "Reach or call",
    reachAction: "Go to their room",
  },
  users: { videoCallOffline: "This person is not online." },
  presence: {
    online: "Online",
    offline: "Offline",
    unavailable: "Unavailable",
    dnd: "Do not disturb",
    brb: "Be right back",
    meeting: "In a meeting",
  },
};
