import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  runners: {
    registerFailed: "Der Computer konnte nicht registriert werden",
    releaseFailed: "Der Computer konnte nicht getrennt werden",
    pinFailed: "Der Computer konnte nicht gemerkt werden",
    loadOwnFailed: "Die aktiven Computer konnten nicht gelesen werden",
    loadSharedFailed: "Die geteilten Computer konnten nicht gelesen werden",
  },
  agentModels: {
    yourComputer: "Dein Computer",
  },
};
