// A project's members, their roles and their per-member task rules.
export * from "./model/memberRules";
