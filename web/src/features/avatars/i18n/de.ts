// Texts of the avatar photos and the preset faces of people and agents.
import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  avatars: {
    photoInvalid: "Wähle ein JPEG-, PNG-, WebP- oder GIF-Bild.",
    photoTooLarge: "Das Foto darf höchstens 2 MB groß sein.",
    photoUnsupported: "Dieses Fotoformat wird nicht unterstützt.",
    uploaded: "Hochgeladenes Foto",
    initials: "Initialen",
    cropTitle: "Foto zuschneiden",
    cropZoom: "Zoom",
    cropConfirm: "Dieses Foto verwenden",
    style_nature: "Natur",
    style_atelier: "Atelier",
    style_travel: "Reise",
    style_pixar: "Pixar",
    style_cartoon: "Cartoon",
    style_scifi: "Sci-fi",
    fern: "Farn",
    oak: "Eiche",
    pebble: "Kiesel",
    wave: "Welle",
    sun: "Sonne",
    moss: "Moos",
    ink: "Tinte",
    clay: "Ton",
    linen: "Leinen",
    brass: "Messing",
    slate: "Schiefer",
    amber: "Bernstein",
    compass: "Kompass",
    lighthouse: "Leuchtturm",
    balloon: "Heißluftballon",
    trail: "Pfad",
    harbor: "Hafen",
    atlas: "Atlas",
  },
  profile: {
    avatarFormats: "JPEG, PNG, WebP oder GIF, höchstens {{mb}} MB.",
    avatarUploadFailed: "Das Foto konnte nicht hochgeladen werden",
  },
};
