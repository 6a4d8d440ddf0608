-- Hints for the isolation sweep (helpers/isolation_sweep.sql), one table per
-- kind; backend/schema-tests/README.md says when each is needed. Values are SQL
-- expressions, worked out as the operator when the row is made or the probe is
-- built, so they may name the victim's rows: sweep.victim_id('public.office_rooms') is the id
-- of its office room, sweep.victim_id('auth.users') one of its people.

-- Columns whose checks the generic rows cannot guess (an expression over
-- other columns, "one of two columns").
insert into sweep.column_values (rel, column_name, value) values
  ('calendar_events', 'start_at', 'now()'),
  ('calendar_events', 'end_at', 'now() + interval ''1 hour'''),
  ('office_person_statuses', 'status', '''online'''),
  ('office_presentation_documents', 'space_id', 'null'),
  ('brainstorming_votes', 'agent_id', 'null'),
  ('office_games', 'kind', '''quiz'''),
  ('office_games', 'status', '''lobby'''),
  ('office_games', 'player_ids', 'array[sweep.victim_id(''auth.users'')]'),
  ('office_games', 'scores', 'array[0]'),
  ('office_game_results', 'kind', '''quiz'''),
  ('office_game_results', 'rank', '1'),
  ('office_brain_memories', 'source_id', '''task:'' || gen_random_uuid()');

-- Arguments a procedure checks before it reads anything of the account, so
-- that the owner's call gets past them and the outsider's call tests access.
insert into sweep.argument_values (proc_name, argument_name, value) values
  ('add_office_team_member', 'p_permissions', 'null'),
  ('office_arcade', 'p_zone_id', '''sweep-zone'''),
  ('office_arcade', 'p_action', '''sync'''),
  ('office_arcade', 'p_match_id', 'null'),
  ('office_arcade', 'p_payload', '''{}'''),
  ('office_arcade_leaderboard', 'p_kind', 'null'),
  ('check_project_column_permission', 'p_column', '(select key from public.account_columns where id = sweep.victim_id(''public.account_columns''))'),
  ('configure_task_approval_columns', 'p_backlog_column', 'null'),
  ('configure_task_approval_columns', 'p_required_columns', '''{}'''),
  ('create_account_agent', 'p_draft', '''{"name": "sweep-secret", "provider": "scripted", "model": "scripted"}'''),
  ('create_account_invite', 'p_email', '''sweep-invite@test.local'''),
  ('create_account_invite', 'p_permissions', 'null'),
  ('create_task_atomic', 'p_task_id', 'null'),
  ('create_task_atomic', 'p_task_data', '''{"name": "sweep-secret probe"}'''),
  ('move_task_board_atomic', 'p_column_id', '(select key from public.account_columns where id = sweep.victim_id(''public.account_columns''))'),
  ('move_task_board_atomic', 'p_sibling_ids', 'null'),
  ('office_create_room', 'p_team_ids', '''{}'''),
  ('office_create_room', 'p_associated_team_ids', '''{}'''),
  ('office_save_room', 'p_team_ids', '''{}'''),
  ('office_save_room', 'p_manager_team_ids', '''{}'''),
  ('office_save_room', 'p_associated_team_ids', '''{}'''),
  ('office_save_space', 'p_team_ids', '''{}'''),
  ('office_save_space', 'p_manager_team_ids', '''{}'''),
  ('office_save_presentation', 'p_space_id', 'null'),
  ('office_save_autopilot', 'p_assignee_id', 'null'),
  ('office_save_autopilot', 'p_tester_agent_id', 'null'),
  ('remove_account_member', 'p_user_id', 'tests.uid(''ann'')'),
  ('set_account_member_permissions', 'p_user_id', 'tests.uid(''ann'')'),
  ('set_account_member_role', 'p_user_id', 'tests.uid(''ann'')'),
  ('remove_project_member', 'p_member_id', 'sweep.victim_id(''public.project_members'')'),
  ('set_project_member_role', 'p_member_id', 'sweep.victim_id(''public.project_members'')'),
  ('set_project_member_column_permission', 'p_column', '(select key from public.account_columns where id = sweep.victim_id(''public.account_columns''))'),
  ('save_account_column', 'p_color', '''#AABBCC'''),
  ('save_incomplete_task_review', 'p_column_id', '(select key from public.account_columns where id = sweep.victim_id(''public.account_columns''))'),
  ('save_task_comment', 'p_comment_id', 'null'),
  ('send_office_table_invitation', 'p_recipient_id', 'tests.uid(''ann'')'),
  ('delete_project_plan', 'p_expected_version', '(select version from public.project_plans where id = sweep.victim_id(''public.project_plans''))'),
  ('create_account_invite', 'p_role', '''member'''),
  ('office_create_room', 'p_access_mode', '''inherit'''),
  ('office_save_room', 'p_access_mode', '''inherit'''),
  ('save_account_column', 'p_agent_role', '''none'''),
  ('save_account_column', 'p_on_enter_action', 'null'),
  ('duplicate_project', 'source_id', 'sweep.victim_id(''public.projects'')'),
  ('save_project_template', 'source_id', 'sweep.victim_id(''public.projects'')'),
  ('touch_desktop_runner', 'p_providers', '''[]'''),
  ('touch_desktop_runner', 'p_remote_providers', '''[]'''),
  ('replace_agent_skills', 'p_skill_ids', '''[]'''),
  ('set_task_git_diff_stat', 'p_files', '''[]'''),
  ('office_brain_forget_memory', 'p_memory_id', 'sweep.victim_id(''public.office_brain_memories'')');

-- Extra object paths of a bucket whose policy keys its objects otherwise
-- than by an id of the account, a person or a row in the first two folders:
-- insert into sweep.bucket_paths (bucket, path) values ('<bucket>', '<expression>');

-- What even the victim's own member cannot reach through the sweep's
-- generic calls, with why. The outsider is probed all the same; a listed
-- target that becomes reachable, or is gone, fails the sweep until its line
-- is removed here.
insert into sweep.unreached (kind, target, why) values
  ('bucket', 'office-catalog', 'public and read only: the operator fills it, no member writes there');
insert into sweep.unreached (kind, target, why)
select 'procedure', unnest(names), why from (values
  ('needs a row in a state the generic fixture does not make',
   array['add_project_member', 'claim_desktop_queue_task', 'convert_feedback_to_task', 'delete_project_plan',
         'move_task_to_project', 'notify_chat_message', 'office_brain_apply_task_proposal', 'office_brain_cancel_answer',
         'office_decide_room_entry', 'office_delete_space', 'office_set_session_seat', 'promote_project_procedure',
         'remove_project_member', 'request_project_plan_start', 'restore_task_atomic', 'resume_project_plan_work',
         'review_task_approval', 'save_project_analysis_replies', 'save_task_approval_ai_review']),
  ('needs the revision or commit the row holds now',
   array['checkpoint_project_document', 'publish_project_document', 'publish_project_plan_version',
         'record_project_plan_base_merge', 'record_task_git_merge', 'reset_project_analysis']),
  ('needs a document, list or file of its own format',
   array['check_account_backup', 'configure_tobbin_member', 'create_project_from_template', 'import_account_backup',
         'office_complete_task_preparation', 'office_complete_task_review', 'office_save_furniture_rooms',
         'office_save_isometric_layout', 'register_project_resources', 'register_task_attachment',
         'reorder_account_columns', 'replace_task_attachment', 'save_project_learning']),
  ('needs an invitation''s secret token or a computer of the account online',
   array['accept_account_invite', 'request_agent_run', 'request_desktop_merge', 'request_desktop_push',
         'request_desktop_queue_run', 'request_desktop_tree']),
  ('needs a creative table the caller has joined at an office table of an open room session',
   array['office_claim_brainstorming_agent_retry', 'office_claim_brainstorming_agent_turn',
         'office_confirm_brainstorming_prototype', 'office_create_brainstorming_tasks', 'office_delete_brainstorming',
         'office_end_brainstorming', 'office_find_table_brainstorming', 'office_finish_brainstorming_agent_turn',
         'office_finish_brainstorming_prototype_turn', 'office_finish_brainstorming_task_summary',
         'office_get_brainstorming_session', 'office_get_brainstorming_turn_context',
         'office_leave_brainstorming_view', 'office_remove_brainstorming_material',
         'office_reopen_brainstorming', 'office_reply_brainstorming_material', 'office_reply_brainstorming_message',
         'office_request_brainstorming_task_summary', 'office_restore_brainstorming_material',
         'office_retry_brainstorming_agent_turn', 'office_save_brainstorming_annotations',
         'office_save_brainstorming_material', 'office_save_brainstorming_sticky', 'office_send_brainstorming_message',
         'office_send_brainstorming_prototype_request', 'office_set_brainstorming_agents',
         'office_set_brainstorming_project', 'office_set_brainstorming_tobbin', 'office_start_analysis_brainstorming',
         'office_touch_brainstorming_view', 'office_update_brainstorming_agent_progress',
         'office_vote_brainstorming_material']),
  ('needs a job request of its own format (account, job, lease token)',
   array['office_ai_claim', 'office_ai_complete', 'office_ai_context', 'office_ai_enqueue', 'office_ai_fail',
         'office_ai_heartbeat', 'office_ai_tick']),
  ('needs the key of a memory node or a presentation zone of the office layout',
   array['office_memory_detail', 'set_presentation_hand', 'set_presentation_speaker', 'set_presentation_stage']),
  ('needs a seat at a zone of the office layout in an open room session',
   array['join_zone_call']),
  ('needs a plan document or a list of colleagues from an open room session',
   array['save_project_plan_version', 'send_office_table_invitations'])
) as listed(why, names);
