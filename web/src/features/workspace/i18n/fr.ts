import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  workspace: {
    runningTasks: "Tâches en cours",
    runningWithPeople: "Agents au travail sur {{project}} : {{names}}",
    runningSolo: "Agents au travail sur {{project}}",
    roleOwner: "Propriétaire",
    roleManager: "Manager",
    roleMember: "Membre",
  },
  account: { yourAccounts: "Vos comptes", title: "Paramètres du compte", newAccount: "Nouveau compte" },
  nav: { myStatus: "Mon statut", profileMenu: "Menu du profil", logout: "Se déconnecter" },
  tobbin: { activityHint: "Les nouvelles de Tobbin", unreadCount: "{{count}} nouvelles non lues" },
  creativeTable: { backgroundActivity: "Table créative au travail" },
};
