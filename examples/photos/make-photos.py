#!/usr/bin/python3
# Draws the demo survey's photos of the measuring places (simple sketches, not photographs) as
# small JPEGs with the EXIF capture time a camera writes, so that the report places each at its
# comment. Run with Debian's Python and python3-pil:  /usr/bin/python3 make-photos.py
import os
from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))


def save(im, name, taken, orientation=1):
    exif = Image.Exif()
    exif[0x0110] = "Demo camera"           # Model
    exif[0x0112] = orientation             # Orientation
    exif[0x8769] = {0x9003: taken}         # DateTimeOriginal
    im.save(os.path.join(HERE, name), exif=exif, quality=80, optimize=True)


def fuse_box():
    im = Image.new("RGB", (640, 480), (214, 208, 196))
    d = ImageDraw.Draw(im)
    d.rectangle((180, 60, 460, 420), fill=(236, 236, 232), outline=(90, 90, 90), width=4)
    for row in range(3):
        y = 110 + row * 100
        d.rectangle((200, y, 440, y + 60), fill=(200, 200, 196), outline=(120, 120, 120))
        for k in range(8):
            x = 208 + k * 29
            d.rectangle((x, y + 8, x + 22, y + 52), fill=(250, 250, 250), outline=(60, 60, 60))
            d.rectangle((x + 6, y + 14, x + 16, y + 30), fill=(30, 110, 200) if (row + k) % 3 else (200, 40, 40))
    return im


def hob():
    im = Image.new("RGB", (640, 480), (180, 150, 110))
    d = ImageDraw.Draw(im)
    d.rectangle((60, 120, 580, 400), fill=(25, 25, 28), outline=(70, 70, 70), width=3)
    for cx, cy, r, hot in ((190, 200, 60, True), (430, 200, 70, False), (190, 330, 45, False), (430, 330, 55, True)):
        d.ellipse((cx - r, cy - r, cx + r, cy + r), outline=(230, 90, 40) if hot else (110, 110, 110), width=5)
    return im


def clock_radio_portrait():
    # Held upright: 480 wide, 640 high as seen; the camera stores it lying (turned back by
    # orientation 6, a quarter turn clockwise to view).
    im = Image.new("RGB", (480, 640), (120, 90, 70))
    d = ImageDraw.Draw(im)
    d.rectangle((0, 380, 480, 640), fill=(150, 110, 80))                 # the bedside table
    d.rectangle((110, 300, 370, 390), fill=(30, 30, 34), outline=(10, 10, 10), width=3)
    d.text((150, 325), "23:58", fill=(255, 60, 40))
    d.rectangle((0, 0, 480, 120), fill=(230, 230, 240))                   # the pillow at the top
    d.line((250, 390, 250, 640), fill=(20, 20, 20), width=4)              # its mains cable
    return im.transpose(Image.Transpose.ROTATE_90)                        # as the sensor held it


def bed_head():
    im = Image.new("RGB", (640, 480), (200, 190, 170))
    d = ImageDraw.Draw(im)
    d.rectangle((80, 80, 560, 200), fill=(120, 80, 50))                   # the headboard
    d.rectangle((90, 200, 550, 470), fill=(240, 240, 250))                # the mattress
    d.ellipse((140, 215, 300, 300), fill=(225, 225, 240))                 # pillows
    d.ellipse((340, 215, 500, 300), fill=(225, 225, 240))
    d.rectangle((300, 330, 340, 370), fill=(255, 200, 0), outline=(40, 40, 40))  # the meter on the bed
    return im


save(fuse_box(), "flur-sicherungskasten.jpg", "2012:10:17 11:42:05")
save(hob(), "kueche-kochfeld.jpg", "2012:10:17 11:54:10")
save(clock_radio_portrait(), "schlafzimmer-radiowecker.jpg", "2012:10:17 12:00:20", orientation=6)
save(bed_head(), "bett-kopfende.jpg", "2012:10:17 22:31:00")
