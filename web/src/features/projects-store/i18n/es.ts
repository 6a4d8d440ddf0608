// Texts of the projects store.
import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  projects: {
    notAuthenticated: "Usuario no autenticado",
    emptyAnswer: "Respuesta vacía del servidor",
  },
  errors: {
    noActiveAccount: "Ninguna cuenta activa",
  },
};
