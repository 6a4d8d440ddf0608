import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  workspace: {
    runningTasks: "Laufende Aufgaben",
    mergeActivity: "Task-Zusammenführungen",
    mergeActivityBody: "Zusammenführungen laufen nacheinander. Du kannst an den anderen Aufgaben weiterarbeiten.",
    mergeQueued: "Wartet auf Zusammenführung",
    mergeCompleted: "Zusammenführung abgeschlossen",
    mergeUnsuccessful: "Zusammenführung fehlgeschlagen",
    mergeSkipped: "Zusammenführung nicht ausgeführt",
    mergeCancelled: "Zusammenführung abgebrochen",
    mergeBlocked: "Zusammenführung blockiert",
    resolveConflicts: "Konflikte lösen",
    clearMergeResults: "Ergebnisse löschen",
    runningWithPeople: "Agenten arbeiten an {{project}}: {{names}}",
    runningSolo: "Agenten arbeiten an {{project}}",
    roleOwner: "Inhaber",
    roleManager: "Manager",
    roleMember: "Mitglied",
  },
  account: { yourAccounts: "Deine Konten", title: "Kontoeinstellungen", newAccount: "Neues Konto" },
  nav: { myStatus: "Mein Status", profileMenu: "Profilmenü", logout: "Abmelden" },
  tobbin: { activityHint: "Tobbins Neuigkeiten", unreadCount: "{{count}} ungelesene Neuigkeiten" },
  creativeTable: { backgroundActivity: "Kreativtisch bei der Arbeit" },
};
