// Texts of the workspace header.
export const it = {
  workspace: {
    runningTasks: "Task in esecuzione",
    runningWithPeople: "Agenti al lavoro su {{project}}: {{names}}",
    runningSolo: "Agenti al lavoro su {{project}}",
    roleOwner: "Proprietario",
    roleManager: "Manager",
    roleMember: "Membro",
  },
  account: {
    yourAccounts: "I tuoi account",
    title: "Impostazioni account",
    newAccount: "Nuovo account",
  },
  nav: { myStatus: "Il mio stato", profileMenu: "Menu del profilo", logout: "Esci" },
  tobbin: {
    activityHint: "Gli aggiornamenti di Tobbin",
    unreadCount: "{{count}} aggiornamenti da leggere",
  },
  creativeTable: { backgroundActivity: "Tavolo creativo al lavoro" },
};
