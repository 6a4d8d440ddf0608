// What the chat offers to ask: the suggestions under the composer and the
// welcome starters of an empty chat, which choose among the same ones.
import { translate } from "@/platform/i18n/translator";

export type SuggestionId =
  "briefing" | "createTask" | "today" | "problems" | "deadlines" | "reply" | "follow" | "guide";

export type Suggestion = {
  id: SuggestionId;
  label: string;
  /** The question sent; empty for a suggestion that starts something else. */
  question: string;
  intent: "ask" | "createTask" | "guide";
};

/** The suggestions, with the scope's project named when there is one. */
export function chatSuggestions(projectName: string | null): Suggestion[] {
  const ask = (id: SuggestionId, label: string, question: string): Suggestion => ({
    id,
    label,
    question,
    intent: "ask",
  });
  return [
    ask("briefing", translate("tobbin.briefingLabel"), translate("tobbin.briefingQuestion")),
    { id: "createTask", label: translate("tobbin.createTask"), question: "", intent: "createTask" },
    ask("today", translate("tobbin.today"), translate("tobbin.today")),
    ask("problems", translate("tobbin.problemsLabel"), translate("tobbin.problemsQuestion")),
    ask("deadlines", translate("tobbin.deadlinesLabel"), translate("tobbin.deadlinesQuestion")),
    ask("reply", translate("tobbin.replyLabel"), translate("tobbin.replyQuestion")),
    projectName
      ? ask(
          "follow",
          translate("tobbin.followLabel", { name: projectName }),
          translate("tobbin.followQuestion", { name: projectName }),
        )
      : ask("follow", translate("tobbin.teamLabel"), translate("tobbin.teamQuestion")),
    { id: "guide", label: translate("tobbin.showGuide"), question: "", intent: "guide" },
  ];
}

/** The welcome starters: each a title, a detail, and the suggestion it chooses. */
export const WELCOME_STARTERS: { suggestion: SuggestionId; title: string; detail: string }[] = [
  { suggestion: "createTask", title: "tobbin.createTask", detail: "tobbin.createDetail" },
  { suggestion: "briefing", title: "tobbin.briefingTitle", detail: "tobbin.briefingDetail" },
  { suggestion: "problems", title: "tobbin.startTitle", detail: "tobbin.startDetail" },
  { suggestion: "guide", title: "tobbin.showGuide", detail: "tobbin.guideDetail" },
  { suggestion: "deadlines", title: "tobbin.deadlinesTitle", detail: "tobbin.deadlinesDetail" },
];

/** What sending the draft asks: in task creation the draft becomes the new task's description. */
export function outgoingQuestion(draft: string, creatingTask: boolean): string {
  return creatingTask ? translate("tobbin.createPrompt", { content: draft.trim() }) : draft;
}
