import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

// Texts of prototype documents: refusals and failures of storing, loading and checking them.
export const es: TextsOf<typeof it> = {
  creativeTable: {
    prototype: {
      invalidDocument:
        "El prototipo debe ser un documento HTML autónomo de hasta 5 MB, con scripts y estilos incluidos e imágenes incrustadas.",
      runtimeFailed:
        "El prototipo contiene errores de JavaScript o no termina de cargarse. La versión anterior sigue disponible.",
      missingImage: "El prototipo hace referencia a una imagen que no se generó.",
      uploadFailed: "No se puede compartir el prototipo.",
      loadFailed: "Prototipo no accesible. Inténtalo de nuevo o revisa tus permisos.",
      taskVersionRequired: "Elige una versión para cada prototipo vinculado a la tarea.",
    },
    text: {
      unableToPrepareTheImageForAgents: "No se puede preparar la imagen para los agentes.",
    },
  },
};
