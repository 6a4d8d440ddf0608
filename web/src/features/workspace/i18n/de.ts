import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  workspace: {
    runningTasks: "Laufende Aufgaben",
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
