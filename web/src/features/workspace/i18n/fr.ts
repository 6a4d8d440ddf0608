import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const fr: TextsOf<typeof it> = {
  workspace: {
    runningTasks: "Tâches en cours",
    mergeActivity: "Fusions des tâches",
    mergeActivityBody:
      "Les fusions s’exécutent une à la fois. Vous pouvez continuer à travailler sur les autres tâches.",
    mergeQueued: "En attente de fusion",
    mergeCompleted: "Fusion terminée",
    mergeUnsuccessful: "Échec de la fusion",
    mergeSkipped: "Fusion non effectuée",
    mergeCancelled: "Fusion annulée",
    mergeBlocked: "Fusion bloquée",
    resolveConflicts: "Résoudre les conflits",
    clearMergeResults: "Effacer les résultats",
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
