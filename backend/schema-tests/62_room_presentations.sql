-- Presentations in a room's presentation zone: only the person on the zone's
-- first seat sets the stage and gives the floor, viewers seated there raise
-- hands, and nobody outside the account reads any of it.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol'), tests.new_user('dan');
select tests.new_account('Alfa', 'alice', 'bob', 'carol');
select tests.new_account('Beta', 'dan');
select tests.read_as('alice', format('select office_get_structure(%L)::text', tests.account('Alfa')));

create function pg_temp.room() returns uuid language sql as $$
  select id from office_rooms where name = 'Open space' $$;
create function pg_temp.sid(p_name text) returns uuid language sql as $$ select md5(p_name)::uuid $$;

-- A presentation zone with three seats; its first one is the presenter's.
update office_presentation_documents
set value = value || '[{"id": "stage", "type": "presentation", "seats": [{"id": "stage-p"}, {"id": "stage-v1"}, {"id": "stage-v2"}]}]'::jsonb
where room_id = pg_temp.room() and kind = 'furniture';

select tests.allowed(who, format($$select office_enter_room(%L, %L)$$, pg_temp.room(), pg_temp.sid(who)), who || ' enters')
from (values ('bob'), ('carol'), ('alice')) as t(who);
select tests.allowed(who, format($$select office_set_session_seat(%L, %L, null)$$, pg_temp.sid(who), seat), who || ' sits down')
from (values ('bob', 'stage-p'), ('carol', 'stage-v1')) as t(who, seat);

create function pg_temp.stage(p_started boolean, p_image text default null) returns text language sql as $$
  select format('select set_presentation_stage(''zone:stage'', %L, ''A breve'', %L)', p_started, p_image) $$;

select tests.refused(who, pg_temp.stage(true), code, message, label)
from (values
  ('carol', '42501', 'Solo chi presenta può cambiare la presentazione.', 'a viewer cannot start the presentation'),
  ('alice', '42501', 'Non sei seduto in questa zona di presentazione.', 'someone not seated in the zone cannot either'),
  ('dan', '42501', 'Non sei seduto in questa zona di presentazione.', 'nor someone of another account')
) as t(who, code, message, label);
select tests.refused('bob', pg_temp.stage(false, tests.account('Alfa') || '/zone:stage/' || tests.uid('carol') || '/'
    || gen_random_uuid() || '.png'), '22023', 'Dati non validi: p_image_path.',
  'the waiting image must be one the presenter uploaded');
select tests.allowed('bob', pg_temp.stage(true, tests.account('Alfa') || '/zone:stage/' || tests.uid('bob') || '/'
    || gen_random_uuid() || '.png'), 'the seated presenter starts');
select is((select presenter_id from office_presentation_stage where zone_key = 'zone:stage'), tests.uid('bob'),
  'the stage records its presenter');

-- Hands and the floor.
select tests.allowed('carol', $$select set_presentation_hand('zone:stage', true)$$, 'carol raises her hand');
select tests.refused('bob', $$select set_presentation_hand('zone:stage', true)$$, '42501',
  'Chi presenta non alza la mano.', 'the presenter raises no hand');
select tests.refused('carol', format($$select set_presentation_speaker('zone:stage', %L)$$, tests.uid('carol')),
  '42501', 'Solo chi presenta può dare la parola.', 'a viewer cannot take the floor');
select tests.refused('bob', format($$select set_presentation_speaker('zone:stage', %L)$$, tests.uid('alice')),
  '22023', 'Questa persona non è seduta nella zona.', 'the floor goes only to someone seated in the zone');
select tests.allowed('bob', format($$select set_presentation_speaker('zone:stage', %L)$$, tests.uid('carol')),
  'bob gives carol the floor');
select is((select (hand_raised, speaking)::text from office_presentation_participants where user_id = tests.uid('carol')),
  '(f,t)', 'carol speaks, her hand lowered');
select is(tests.read_as('dan', 'select count(*)::text from office_presentation_participants'), '0',
  'another account sees no hands');
select is(tests.read_as('alice', 'select count(*)::text from office_presentation_stage'), '1',
  'the account''s members see the stage');

select tests.allowed('bob', pg_temp.stage(false), 'bob stops');
select is((select count(*)::integer from office_presentation_participants where speaking or hand_raised), 0,
  'a stopped presentation leaves nobody holding the floor');
select tests.refused('bob', 'update office_presentation_stage set started = true', '42501',
  'permission denied for table office_presentation_stage', 'the stage changes only through its procedure');

select * from finish();
rollback;
