// Texts of the avatar photos and the preset faces of people and agents.
import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  avatars: {
    photoInvalid: "Elige una imagen JPEG, PNG, WebP o GIF.",
    photoTooLarge: "La foto puede pesar como máximo 2 MB.",
    photoUnsupported: "Este formato de foto no es compatible.",
    uploaded: "Foto subida",
    initials: "Iniciales",
    cropTitle: "Recortar la foto",
    cropZoom: "Zoom",
    cropConfirm: "Usar esta foto",
    style_nature: "Naturaleza",
    style_atelier: "Taller",
    style_travel: "Viaje",
    style_pixar: "Pixar",
    style_cartoon: "Cartoon",
    style_scifi: "Sci-fi",
    fern: "Helecho",
    oak: "Roble",
    pebble: "Guijarro",
    wave: "Ola",
    sun: "Sol",
    moss: "Musgo",
    ink: "Tinta",
    clay: "Arcilla",
    linen: "Lino",
    brass: "Latón",
    slate: "Pizarra",
    amber: "Ámbar",
    compass: "Brújula",
    lighthouse: "Faro",
    balloon: "Globo",
    trail: "Sendero",
    harbor: "Puerto",
    atlas: "Atlas",
  },
  profile: {
    avatarFormats: "JPEG, PNG, WebP o GIF, como máximo {{mb}} MB.",
    avatarUploadFailed: "No se pudo subir la foto",
  },
};
