export const en = {
  projects: {
    members: "Members",
    role: "Role",
    roleOwner: "Owner",
    roleMember: "Member",
    ownerMin: "The project must have at least one owner",
    roleUpdateError: "Error while updating the role",
    roleUpdated: "Role updated",
    projectMissing: "Project missing",
  },
  projectMembers: {
    creator: "Creator",
    reviewsTitle: "Task reviews",
    operationsTitle: "Allowed operations",
    approvalRule: "Tasks created by this user require approval",
    aiReviewRule: "Tasks created by this user require an AI pre-review",
    moveColumns: "May move tasks into the columns",
  },
  taskApproval: {
    canMergePrimary: "May merge into the primary branch",
    ruleUpdated: "Review rule updated",
    ruleFailed: "Could not update the rule",
    permissionUpdated: "Permission updated",
    permissionFailed: "Could not update the permission",
    moveNotAllowed: "You are not allowed to move tasks into this column",
  },
};
