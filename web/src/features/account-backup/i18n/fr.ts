import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  account: {
    backupTitle: "Sauvegarde des projets",
    backupBody: "Exportez tous les projets du compte dans un fichier et restaurez-les comme nouveaux projets.",
    exportTitle: "Exporter",
    exportBody: "Un fichier JSON avec chaque projet et ses tâches.",
    exportAll: "Exporter tous les projets",
    exportEmpty: "Aucun projet à exporter",
    exportDone: "{{count}} projets exportés",
    exportFailed: "Échec de l’exportation",
    importTitle: "Importer",
    importBody: "Les projets du fichier sont créés comme nouveaux : les projets existants ne changent pas.",
    chooseBackup: "Choisissez ou déposez ici un fichier de sauvegarde (.json)",
    fileTooBig: "Le fichier dépasse la limite de {{mb}} Mo",
    validating: "Vérification du fichier…",
    validationErrors: "Le fichier contient des erreurs : aucun projet n’a été importé",
    fileValid: "Fichier valide : {{count}} projets",
    projectsInFile: "{{count}} projets dans le fichier",
    exportedAt: "exporté le {{date}}",
    projectN: "Projet {{n}}",
    rowPrefix: "ligne {{row}} : ",
    projectName: "Nom",
    rowCount: "Tâches",
    projectDescription: "Description",
    importProjects: "Importer les projets",
    importingAll: "Importation de {{total}} projets…",
    importDone: "{{count}} projets importés",
    importFailed: "Échec de l’importation",
  },
  projects: { readFileFailed: "Impossible de lire le fichier" },
};
