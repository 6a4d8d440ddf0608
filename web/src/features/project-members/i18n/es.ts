export const es = {
  projects: {
    members: "Miembros",
    role: "Rol",
    roleOwner: "Propietario",
    roleMember: "Miembro",
    ownerMin: "El proyecto debe tener al menos un propietario",
    roleUpdateError: "No se pudo actualizar el rol",
    projectMissing: "Falta el proyecto",
  },
  taskApproval: {
    requireApproval: "Requiere aprobación",
    requireAiReview: "Requiere revisión IA",
    canMergePrimary: "Puede hacer merge en la rama principal",
    allowedColumns: "Columnas permitidas",
    ruleUpdated: "Regla de revisión actualizada",
    ruleFailed: "No se pudo actualizar la regla",
    permissionUpdated: "Permiso actualizado",
    permissionFailed: "No se pudo actualizar el permiso",
    moveNotAllowed: "No tienes permiso para mover tareas a esta columna",
  },
};
