import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  common: {
    saved: "Guardado",
  },
  gantt: {
    summary: "Resumen",
    phases: "Fases",
    detailLevel: "Detalle",
    portfolioTitle: "Proyectos",
    list: "Tareas",
    agentTime: "Tiempo del agente:",
    loading: "Cargando el Gantt…",
    empty: "Aún no hay actividades: crea una para verla en la línea de tiempo.",
    emptyProject: "Este proyecto no tiene actividades.",
    undoSuccess: "Acción deshecha",
    undoFailed: "No se pudo deshacer la acción",
    redoSuccess: "Acción rehecha",
    redoFailed: "No se pudo rehacer la acción",
    dragReorder: "Arrastra para reordenar",
    expand: "Expandir",
    collapse: "Contraer",
    addSubtask: "Añadir subtarea",
    archiveTask: "Archivar actividad",
    days: "Días",
    weeks: "Semanas",
    months: "Meses",
    viewMode: "Escala de la línea de tiempo",
    listTitle: "Actividades",
    timeline: "Línea de tiempo del proyecto",
  },
  tasks: {
    noneToShow: "No hay tareas que mostrar.",
    saveErrorShort: "Error al guardar",
    activityCreated: "Actividad creada",
    subtaskCreated: "Subtarea creada",
    ganttArchived: "Actividad archivada",
    ganttArchivedWithChildren: "Actividad archivada con {{count}} subtareas",
    ganttDeleted: "Actividad eliminada",
    ganttDeletedWithChildren: "Actividad eliminada con {{count}} subtareas",
  },
};
