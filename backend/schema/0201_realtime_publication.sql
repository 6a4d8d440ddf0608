-- The tables whose row changes the web UI's channels receive. A table that
-- does not exist yet is added by the migration that creates it.
do $$
declare
  wanted text[] := array[
    'profiles', 'account_columns', 'notifications', 'task_approval_states', 'task_prereviews',
    'project_task_approval_policies', 'project_members', 'tasks', 'task_board_states', 'task_activity_events',
    'task_comments', 'task_attachments', 'ai_chats', 'ai_messages', 'project_messages', 'calendar_events',
    'user_office_preferences', 'office_memory_graph_revisions', 'desktop_runners', 'desktop_queue_runs',
    'agent_run_requests', 'desktop_merge_requests', 'desktop_push_requests', 'desktop_tree_requests',
    'office_brain_alerts', 'office_brain_missions', 'office_brain_requests', 'office_brain_messages',
    'office_table_invitations', 'task_agent_assignees', 'office_teams', 'office_team_members',
    'office_team_agents', 'office_team_projects', 'office_common_appearance', 'office_structure_revisions',
    'office_presentation_stage', 'office_presentation_participants', 'office_games', 'calls',
    'call_room_participants', 'call_rooms'];
  table_name text;
begin
  foreach table_name in array wanted loop
    if to_regclass('public.' || table_name) is not null and not exists (
      select from pg_publication_tables
      where pubname = 'supabase_realtime' and schemaname = 'public' and tablename = table_name
    ) then
      execute format('alter publication supabase_realtime add table public.%I', table_name);
    end if;
  end loop;
end
$$;
