import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  workspace: {
    runningTasks: "Tareas en ejecución",
    mergeActivity: "Fusiones de tareas",
    mergeActivityBody: "Las fusiones se ejecutan de una en una. Puedes seguir trabajando en las demás tareas.",
    mergeQueued: "En espera de fusión",
    mergeCompleted: "Fusión completada",
    mergeUnsuccessful: "La fusión falló",
    mergeSkipped: "Fusión no realizada",
    mergeCancelled: "Fusión cancelada",
    mergeBlocked: "Fusión bloqueada",
    resolveConflicts: "Resolver conflictos",
    clearMergeResults: "Borrar resultados",
    runningWithPeople: "Agentes trabajando en {{project}}: {{names}}",
    runningSolo: "Agentes trabajando en {{project}}",
    roleOwner: "Propietario",
    roleManager: "Manager",
    roleMember: "Miembro",
  },
  account: { yourAccounts: "Tus cuentas", title: "Ajustes de la cuenta", newAccount: "Nueva cuenta" },
  nav: { myStatus: "Mi estado", profileMenu: "Menú del perfil", logout: "Cerrar sesión" },
  tobbin: { activityHint: "Las novedades de Tobbin", unreadCount: "{{count}} novedades sin leer" },
  creativeTable: { backgroundActivity: "Mesa creativa trabajando" },
};
