import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  runners: {
    registerFailed: "Could not register this computer",
    releaseFailed: "Could not disconnect this computer",
    pinFailed: "Could not remember the computer",
    loadOwnFailed: "Could not read the active computers",
    loadSharedFailed: "Could not read the shared computers",
  },
  agentModels: {
    yourComputer: "Your computer",
  },
};
