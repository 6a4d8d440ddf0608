// Texts of the avatar photos and the preset faces of people and agents.
import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  avatars: {
    photoInvalid: "Choose a JPEG, PNG, WebP or GIF image.",
    photoTooLarge: "The photo may be at most 2 MB.",
    photoUnsupported: "This photo format is not supported.",
    uploaded: "Uploaded photo",
    initials: "Initials",
    cropTitle: "Crop the photo",
    cropZoom: "Zoom",
    cropConfirm: "Use this photo",
    style_nature: "Nature",
    style_atelier: "Atelier",
    style_travel: "Travel",
    style_pixar: "Pixar",
    style_cartoon: "Cartoon",
    style_scifi: "Sci-fi",
    fern: "Fern",
    oak: "Oak",
    pebble: "Pebble",
    wave: "Wave",
    sun: "Sun",
    moss: "Moss",
    ink: "Ink",
    clay: "Clay",
    linen: "Linen",
    brass: "Brass",
    slate: "Slate",
    amber: "Amber",
    compass: "Compass",
    lighthouse: "Lighthouse",
    balloon: "Balloon",
    trail: "Trail",
    harbor: "Harbor",
    atlas: "Atlas",
  },
  profile: {
    avatarFormats: "JPEG, PNG, WebP or GIF, at most {{mb}} MB.",
    avatarUploadFailed: "The photo could not be uploaded",
  },
};
