import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  workspace: {
    runningTasks: "Tareas en ejecución",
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
