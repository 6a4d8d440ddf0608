export * from "./Button";
export * from "./Dialog";
export * from "./Select";
export * from "./OptionSelect";
export * from "./Tooltip";
export * from "./fields";
export * from "./DropdownMenu";
export * from "./blocks";
