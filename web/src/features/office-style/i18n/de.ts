import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  profile: {
    officeStyle: "Bürostil",
    officeStyleGrid: "Raster",
    officeStyleIsometric: "Isometrisch",
    officeLoadFailed: "Der Bürostil konnte nicht geladen werden.",
    officeSaveFailed: "Der Stil konnte nicht gespeichert werden. Die vorherige Wahl bleibt aktiv.",
  },
};
