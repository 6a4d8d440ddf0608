export const en = {
  projects: {
    members: "Members",
    role: "Role",
    roleOwner: "Owner",
    roleMember: "Member",
    ownerMin: "The project must have at least one owner",
    roleUpdateError: "Could not update the role",
    projectMissing: "Project missing",
  },
  taskApproval: {
    requireApproval: "Needs approval",
    requireAiReview: "Needs AI review",
    canMergePrimary: "May merge into the primary branch",
    allowedColumns: "Allowed columns",
    ruleUpdated: "Review rule updated",
    ruleFailed: "Could not update the rule",
    permissionUpdated: "Permission updated",
    permissionFailed: "Could not update the permission",
    moveNotAllowed: "You are not allowed to move tasks into this column",
  },
};
