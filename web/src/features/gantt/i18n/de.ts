import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  common: {
    saved: "Gespeichert",
  },
  gantt: {
    summary: "Übersicht",
    phases: "Phasen",
    detailLevel: "Detail",
    portfolioTitle: "Projekte",
    list: "Aufgaben",
    agentTime: "Agentenzeit:",
    loading: "Gantt wird geladen…",
    empty: "Noch keine Aktivitäten: Erstelle eine, um sie auf der Zeitleiste zu sehen.",
    emptyProject: "Dieses Projekt hat keine Aktivitäten.",
    undoSuccess: "Aktion rückgängig gemacht",
    undoFailed: "Die Aktion konnte nicht rückgängig gemacht werden",
    redoSuccess: "Aktion wiederholt",
    redoFailed: "Die Aktion konnte nicht wiederholt werden",
    dragReorder: "Zum Neuordnen ziehen",
    expand: "Aufklappen",
    collapse: "Zuklappen",
    addSubtask: "Unteraufgabe hinzufügen",
    archiveTask: "Aktivität archivieren",
    days: "Tage",
    weeks: "Wochen",
    months: "Monate",
    viewMode: "Maßstab der Zeitleiste",
    listTitle: "Aktivitäten",
    timeline: "Projektzeitleiste",
  },
  tasks: {
    noneToShow: "Keine Aufgaben anzuzeigen.",
    saveErrorShort: "Speicherfehler",
    activityCreated: "Aktivität erstellt",
    subtaskCreated: "Unteraufgabe erstellt",
    ganttArchived: "Aktivität archiviert",
    ganttArchivedWithChildren: "Aktivität mit {{count}} Unteraufgaben archiviert",
    ganttDeleted: "Aktivität gelöscht",
    ganttDeletedWithChildren: "Aktivität mit {{count}} Unteraufgaben gelöscht",
  },
};
