import "./styles.css";
import { bootUi } from "./boot/bootUi";

void bootUi();
