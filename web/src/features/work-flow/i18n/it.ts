// Texts of the cards that fly between people on the floor.
export const it = {
  workFlow: {
    kind: {
      task: "Task",
      message: "Messaggio",
      request: "Richiesta",
      approval: "Da approvare",
      complete: "Completato",
    },
    tobbin: "Tobbin",
    project: "Progetto",
    card: "{{kind}} per {{name}}",
  },
};
