export const es = {
  projects: {
    members: "Miembros",
    role: "Rol",
    roleOwner: "Propietario",
    roleMember: "Miembro",
    ownerMin: "El proyecto debe tener al menos un propietario",
    roleUpdateError: "Error al actualizar el rol",
    roleUpdated: "Rol actualizado",
    projectMissing: "Falta el proyecto",
  },
  projectMembers: {
    creator: "Creador",
    reviewsTitle: "Revisiones de las tareas",
    operationsTitle: "Operaciones permitidas",
    approvalRule: "Las tareas creadas por este usuario requieren aprobación",
    aiReviewRule: "Las tareas creadas por este usuario requieren una prerrevisión de IA",
    moveColumns: "Puede mover las tareas a las columnas",
  },
  taskApproval: {
    canMergePrimary: "Puede hacer merge en la rama principal",
    ruleUpdated: "Regla de revisión actualizada",
    ruleFailed: "No se pudo actualizar la regla",
    permissionUpdated: "Permiso actualizado",
    permissionFailed: "No se pudo actualizar el permiso",
    moveNotAllowed: "No tienes permiso para mover tareas a esta columna",
  },
};
