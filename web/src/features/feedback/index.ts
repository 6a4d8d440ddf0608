// Feedback and problem reports: the button at the bottom left, the dialog to send them and to handle them.
export { FeedbackButton } from "./components/FeedbackDialog";
