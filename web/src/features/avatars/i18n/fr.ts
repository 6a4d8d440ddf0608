// Texts of the avatar photos and the preset faces of people and agents.
import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  avatars: {
    photoInvalid: "Choisis une image JPEG, PNG, WebP ou GIF.",
    photoTooLarge: "La photo doit peser au plus 2 Mo.",
    photoUnsupported: "Ce format de photo n’est pas pris en charge.",
    uploaded: "Photo importée",
    initials: "Initiales",
    cropTitle: "Recadrer la photo",
    cropZoom: "Zoom",
    cropConfirm: "Utiliser cette photo",
    style_nature: "Nature",
    style_atelier: "Atelier",
    style_travel: "Voyage",
    style_pixar: "Pixar",
    style_cartoon: "Cartoon",
    style_scifi: "Sci-fi",
    fern: "Fougère",
    oak: "Chêne",
    pebble: "Galet",
    wave: "Vague",
    sun: "Soleil",
    moss: "Mousse",
    ink: "Encre",
    clay: "Argile",
    linen: "Lin",
    brass: "Laiton",
    slate: "Ardoise",
    amber: "Ambre",
    compass: "Boussole",
    lighthouse: "Phare",
    balloon: "Montgolfière",
    trail: "Sentier",
    harbor: "Port",
    atlas: "Atlas",
  },
  profile: {
    avatarFormats: "JPEG, PNG, WebP ou GIF, au plus {{mb}} Mo.",
    avatarUploadFailed: "Impossible d’importer la photo",
  },
};
