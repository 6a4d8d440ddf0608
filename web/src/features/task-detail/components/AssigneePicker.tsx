import { useTranslate } from "@/platform/i18n/locale";
import { agentSkillsLabel, splitAssigneeIds, toAssigneeIds } from "@/features/tasks";
import { MultiPicker, type PickerOption } from "./MultiPicker";

export interface AssignablePerson {
  user_id: string;
  full_name: string | null;
  email: string | null;
}

export interface AssignableAgent {
  id: string;
  name: string;
  skills: ReadonlyArray<{ name: string }>;
}

interface AssigneePickerProps {
  people: readonly AssignablePerson[];
  agents: readonly AssignableAgent[];
  personIds: readonly string[];
  agentIds: readonly string[];
  onChange(personIds: string[], agentIds: string[]): void;
  disabled?: boolean;
}

/** One picker of the project's people and the account's agents. */
export function AssigneePicker({ people, agents, personIds, agentIds, onChange, disabled }: AssigneePickerProps) {
  const t = useTranslate();
  const options: PickerOption[] = [
    ...people.map((person) => ({
      value: toAssigneeIds([person.user_id], [])[0],
      label: person.full_name || person.email || person.user_id,
      description: person.full_name ? (person.email ?? undefined) : t("taskDetail.person"),
    })),
    ...agents.map((agent) => ({
      value: toAssigneeIds([], [agent.id])[0],
      label: agent.name,
      description: agentSkillsLabel(agent.skills),
    })),
  ];
  return (
    <MultiPicker
      testId="assignee-picker"
      guide={{ picker: "task-assignees", list: "people-picker" }}
      label={t("tasks.assignees")}
      options={options}
      selected={toAssigneeIds(personIds, agentIds)}
      disabled={disabled}
      placeholder={t("tasks.selectPeopleAgents")}
      emptyText={t("tasks.noAssigneesFound")}
      onChange={(values) => {
        const split = splitAssigneeIds(values);
        onChange(split.personIds, split.agentIds);
      }}
    />
  );
}
