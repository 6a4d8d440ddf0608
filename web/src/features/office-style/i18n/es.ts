import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  profile: {
    officeStyle: "Estilo de la oficina",
    officeStyleGrid: "Cuadrícula",
    officeStyleIsometric: "Isométrico",
    officeLoadFailed: "No se pudo cargar el estilo de la oficina.",
    officeSaveFailed: "No se pudo guardar el estilo. La elección anterior sigue activa.",
  },
};
