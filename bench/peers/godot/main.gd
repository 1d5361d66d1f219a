# The idle Game frame of the C++ benchmark, as a Godot 3 game would write it
# (Godot's y axis points down, so heights are negated): columns 1.75 × 12
# (their origin at the top), 3.1 apart, each bobbing on a sine wave over
# heights -3 to -2 at 1 radian per second of game time; a 0.6 × 0.7
# character (mass 1, gravity × 1.835, no rotation, friction 6) resting on the
# first and carried with it; a camera body following the character. 0.02 s
# physics steps (physics_fps 50) in 1/60 s frames (--fixed-fps 60); the
# bodies are moved before each step, in the step's own callback.
#
#   PEER_COLUMNS=21 PEER_FRAMES=60000 godot3-server --path bench/peers/godot -s main.gd --fixed-fps 60
extends SceneTree

var column_count = 21
var frames = 60000
var warm = 600
var columns = []
var phases = []
var character
var camera
var carried = 0
var t = 0.0
var frame = 0
var start_usec = 0

func _init():
	if OS.has_environment("PEER_COLUMNS"):
		column_count = int(OS.get_environment("PEER_COLUMNS"))
	if OS.has_environment("PEER_FRAMES"):
		frames = int(OS.get_environment("PEER_FRAMES"))
	var material = PhysicsMaterial.new()
	material.friction = 6
	for i in range(column_count):
		var body = StaticBody2D.new()
		body.position = Vector2(i * 3.1, 2.5)
		body.physics_material_override = material
		var shape = CollisionShape2D.new()
		var rect = RectangleShape2D.new()
		rect.extents = Vector2(0.875, 6)
		shape.shape = rect
		shape.position = Vector2(0, 6)
		body.add_child(shape)
		root.add_child(body)
		columns.append(body)
		phases.append(float((i + 1) * 7919 % 200) / 100.0 - 1.0)
	character = RigidBody2D.new()
	character.mode = RigidBody2D.MODE_CHARACTER
	character.mass = 1
	character.gravity_scale = 1.835
	character.physics_material_override = material
	character.position = Vector2(0, 2.5 - 0.35)
	var cshape = CollisionShape2D.new()
	var crect = RectangleShape2D.new()
	crect.extents = Vector2(0.3, 0.35)
	cshape.shape = crect
	character.add_child(cshape)
	root.add_child(character)
	camera = KinematicBody2D.new()
	camera.position = Vector2(0, 0.5)
	root.add_child(camera)

func height(i, time):
	return -2.5 + sin(time + phases[i]) * 0.5

func _iteration(delta):
	t += delta
	for i in range(column_count):
		var c = columns[i]
		var y = -height(i, t)
		if i == carried:
			var p = character.position
			character.position = Vector2(p.x, p.y + y - c.position.y)
			character.sleeping = false
		c.position = Vector2(c.position.x, y)
	camera.position.x += 10 * (character.position.x - camera.position.x) * delta
	return false

func _idle(delta):
	frame += 1
	if frame == warm:
		start_usec = OS.get_ticks_usec()
	elif frame == warm + frames:
		var elapsed = OS.get_ticks_usec() - start_usec
		var top = -columns[carried].position.y
		if abs(-character.position.y - (top + 0.35)) > 0.05:
			printerr("the character left its column (%.3f, column top %.3f)" % [-character.position.y, top])
			quit(1)
		else:
			print("%.4f" % (float(elapsed) / frames))
			quit()
	return false
