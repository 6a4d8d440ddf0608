import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  account: {
    backupTitle: "Copia de seguridad de los proyectos",
    backupBody: "Exporta todos los proyectos de la cuenta a un archivo y restáuralos como proyectos nuevos.",
    exportTitle: "Exportar",
    exportBody: "Un archivo JSON con cada proyecto y sus tareas.",
    exportAll: "Exportar todos los proyectos",
    exportEmpty: "No hay proyectos que exportar",
    exportDone: "{{count}} proyectos exportados",
    exportFailed: "No se pudo exportar",
    importTitle: "Importar",
    importBody: "Los proyectos del archivo se crean como nuevos: los existentes no cambian.",
    chooseBackup: "Elige o suelta aquí un archivo de copia (.json)",
    fileTooBig: "El archivo supera el límite de {{mb}} MB",
    validating: "Comprobando el archivo…",
    validationErrors: "El archivo tiene errores: no se importó ningún proyecto",
    fileValid: "Archivo válido: {{count}} proyectos",
    projectsInFile: "{{count}} proyectos en el archivo",
    exportedAt: "exportado el {{date}}",
    projectN: "Proyecto {{n}}",
    rowPrefix: "fila {{row}}: ",
    projectName: "Nombre",
    rowCount: "Tareas",
    projectDescription: "Descripción",
    importProjects: "Importar los proyectos",
    importingAll: "Importando {{total}} proyectos…",
    importDone: "{{count}} proyectos importados",
    importFailed: "No se pudo importar",
  },
  projects: { readFileFailed: "No se pudo leer el archivo" },
};
