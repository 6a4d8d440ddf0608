import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  profile: {
    officeStyle: "Office style",
    officeStyleGrid: "Grid",
    officeStyleIsometric: "Isometric",
    officeLoadFailed: "Could not load the office style.",
    officeSaveFailed: "Could not save the style. The previous choice is still active.",
  },
};
