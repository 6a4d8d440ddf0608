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
    inviteAction: "Invite to my table",
    callAction: "Call",
  },
  users: { videoCallOffline: "This person is not online." },
  officeInvite: {
    sent: "Invitation sent",
    alreadyPending: "You already have an open invitation for this colleague",
    roomUnavailable: "{{name}} cannot enter this room. Move to the common area to invite them.",
    goToCommon: "Move to the common area",
    failed: "The invitation could not be handled",
  },
};
